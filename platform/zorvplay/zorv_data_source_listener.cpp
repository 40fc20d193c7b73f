/*
 * Supplies the do-nothing bodies behind a data source's notifications, so a subclass runs with
 * only some of them overridden. The parameters are unnamed because nothing here reads them. Each
 * signature has to stay in step with its declaration in the class.
 */
#include "zorv_data_source_listener.h"

// Empty defaults: a listener overrides only what it handles.
ZorvDataSourceListener::~ZorvDataSourceListener() = default;
void ZorvDataSourceListener::onReconnecting(int, int) {}
void ZorvDataSourceListener::onReconnected() {}
void ZorvDataSourceListener::onConnected(std::uint32_t) {}
// The code and message are discarded here, so a listener that needs to know why a stream ended
// must override this.
void ZorvDataSourceListener::onDisconnected(int, const char*) {}
void ZorvDataSourceListener::onFirstFrameRendered() {}
void ZorvDataSourceListener::onScreenRotation(int) {}
void ZorvDataSourceListener::onVideoSizeChanged(int, int) {}
void ZorvDataSourceListener::onVideoLevelChanged(int) {}
void ZorvDataSourceListener::onBitrateReport(int) {}
void ZorvDataSourceListener::onFrameRateReport(int) {}
void ZorvDataSourceListener::onNetworkDelay(int) {}
void ZorvDataSourceListener::onPacketLoss(float) {}
void ZorvDataSourceListener::onCastModeChanged(int) {}
void ZorvDataSourceListener::onInputStringResult(int) {}
void ZorvDataSourceListener::onPictureSent(int) {}
void ZorvDataSourceListener::onAudioStateChanged(bool) {}
void ZorvDataSourceListener::onAppForeground(const char*) {}
void ZorvDataSourceListener::onNotification(const char*) {}
void ZorvDataSourceListener::onPodStatus(int) {}
void ZorvDataSourceListener::onKickedOut(int) {}
void ZorvDataSourceListener::onIdleTimeout(int) {}
void ZorvDataSourceListener::onClipboardData(const char*) {}
void ZorvDataSourceListener::onScreenshotData(const std::uint8_t*, int) {}
void ZorvDataSourceListener::onStatistics(const char*) {}
void ZorvDataSourceListener::onError(int, const char*) {}
