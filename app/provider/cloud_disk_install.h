#pragma once

class ProviderContainer;

// Registers the cloud disk with the application's container: the transfer list and the
// cloud-disk state behind the object-storage channel's services, the cloud disk's file tools
// (hashing, the APK tool, the upload progress dialog) for the channel, and, until the device
// management provides its own, device services without phones.
void installCloudDisk(ProviderContainer& container);
