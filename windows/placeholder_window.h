// An empty window that stands in for a window the program does not have yet.
#pragma once

#include <QString>

class QWidget;

namespace hakarin {

// A plain empty top-level window with the given object name and title, owned by `owner`
// (it stays out of the task bar and goes when the owner goes).
QWidget* MakePlaceholderWindow(const QString& objectName, const QString& title, QWidget* owner);

}  // namespace hakarin
