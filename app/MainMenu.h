// The main window's menu bar with every item, access key, shortcut and starting state.
#pragma once

class TMainForm;

void BuildMainMenu(TMainForm& form);
