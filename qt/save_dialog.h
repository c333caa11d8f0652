// The save dialog: the desktop's own where an XDG desktop portal answers (GNOME, Plasma and
// others run one), Qt's own dialog only where none does. Both start in the documents
// folder, or in the home folder where there is none; never in the working directory.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "forms/form_window.h"

namespace hakarin::qt {

// The folder a save dialog starts in: the user's documents folder where it exists, else
// the home folder.
QString SaveStartFolder();

// What the portal answered.
struct PortalAnswer {
  enum Kind {
    kChosen,     // `path` names the file chosen
    kCancelled,  // the user cancelled it, or the portal ended the dialog otherwise
    kNoPortal,   // no portal with a file chooser on the session bus
  } kind = kNoPortal;
  std::string path;
};

// Asks org.freedesktop.portal.FileChooser.SaveFile on org.freedesktop.portal.Desktop for
// `request`, with the proposed name and `folder`, for the window `parent`, and waits for
// its Request's Response while the events go on; `parent` takes no input meanwhile.
PortalAnswer AskPortalToSave(QWidget& parent, const forms::SaveFileRequest& request,
                             const QString& folder);

// The portal's dialog, or Qt's own where no portal answers.
std::optional<std::string> AskSaveFileName(QWidget& parent, const forms::SaveFileRequest& request);

}  // namespace hakarin::qt
