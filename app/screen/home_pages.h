#pragma once

class ProviderContainer;
class QWidget;

// The page widget of the home frame's page at `index` (of homePagePages): DeviceScreen,
// PurchaseScreen, CloudScreen, CustomerScreen, UserCenterScreen.
QWidget* buildHomePage(int index, ProviderContainer& container);
