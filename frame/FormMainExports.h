#pragma once
// The unattended exports the command line can ask for at start ("autose": the automatic
// custom-index export; "autobe": the other program's score export). The export windows register
// here how they are made and run; the main window calls the runner once after its first showing,
// unless a window of that name is open already, and shows the window the runner answers.
//
// A runner creates its export window (owner: the application, into its global), runs the export
// to its end and answers the window; nullptr when it made none. Unset runners run nothing; the
// main window then goes straight on with ending the program or asking.

#include <functional>

class QWidget;

using TAutoExportRunner = std::function<QWidget*()>;

// "frmSisuExport": TfrmSisuExport and its btnSisuExportAutoClick.
inline TAutoExportRunner AutoSisuExportRunner;
// "frmBaoExport": TfrmBaoExport and its btnBaoExportClick.
inline TAutoExportRunner AutoBaoExportRunner;
