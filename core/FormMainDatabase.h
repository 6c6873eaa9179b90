#pragma once
// The main window's database command "データベース最適化": compacts the four database files.
// A plain function so that the menu's action and the tests call the same code.

// Asks first; on Yes shows the progress window `frmProgress` (when it exists), closes the five
// connections of `dmdKV`, compacts horse, race, master and code in that order (CompactJetDatabase)
// and stops at the first failure with the box naming the file (also written to the log as the
// error entry -900). Success ends with the box "データベースの最適化を完了しました". Whatever
// happens, the five connections are opened again on their files.
void CompactDBExecute();
