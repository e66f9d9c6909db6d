#pragma once

#include <QDir>

class Navigator;
class QWidget;
class ScreenDriver;

// Opens the pools, update-firmware and install-firmware
// pages (with the install refusal dialog and the logs page of an install
// run against the plug-in stand-in) over the known miners and saves each.
// `scratch` holds the files the pages are given.
void shootFirmwarePages(ScreenDriver& driver, QWidget* window, Navigator* navigator, const QDir& scratch);
