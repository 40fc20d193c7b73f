#pragma once

class ProviderContainer;
class QWidget;

// The page of the user centre's tab "订单管理": the user's order list, made anew each time the
// tab is opened.
QWidget* buildUserOrderPage(ProviderContainer& container);
