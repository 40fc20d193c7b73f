#pragma once

class ProviderContainer;

// Whether a user is logged in; the cloud page's refresh and delete need one.
bool cloudUserLoggedIn(ProviderContainer& container);
