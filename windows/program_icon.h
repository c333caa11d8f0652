// The program icon: a 32 x 32 picture in 16 colours, shown in the notification area and
// in the about window.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace hakarin {

inline constexpr int kProgramIconSize = 32;

QPixmap ProgramIconPixmap();
QIcon ProgramIcon();

}  // namespace hakarin
