// The program's icon IDI_APP, from the resources built into the program.
#pragma once

#include <QIcon>

// The 16, 32 and 48 pixel images drawn for those sizes, and the scalable drawing rendered for
// the larger sizes. GUI thread only (after the application object exists).
class CAppIcon {
public:
    static QIcon Load();
};
