#pragma once

class QuorrelToolkitApp;
class QWidget;
class ScreenDriver;

// The configure-miners page, opened from the main window over the unlocked
// miners, and the dialogs of its operations; the page is closed again.
void shootConfigureScreens(ScreenDriver& driver, QuorrelToolkitApp& toolkit, QWidget* window);
