#pragma once

class QuorrelToolkitApp;
class QWidget;
class ScreenDriver;

// The configure-miners page, opened from the main window over the unlocked
// miners (also in a narrow window), with two result cards up (at 1280 by 800
// and 1024 by 768), the dialogs of its operations and the clone page of its
// first QuorrelOS row; the page is closed again.
void shootConfigureScreens(ScreenDriver& driver, QuorrelToolkitApp& toolkit, QWidget* window);
