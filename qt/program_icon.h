// The program icon: a 32 x 32 picture in 16 colours, shown in the notification area and
// in the about window; the same face drawn at the other sizes hosts ask for.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace hakarin::qt {

// The 32 x 32 picture itself, as the about window shows it.
QPixmap ProgramIconPixmap();
// The icon of the tray and the windows: the picture at 32 pixels, and drawn for 16, 22,
// 24, 48 and 64, so that no notification area or window list scales a bitmap.
QIcon ProgramIcon();

}  // namespace hakarin::qt
