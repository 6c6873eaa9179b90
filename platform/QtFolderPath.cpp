/*
 * Edits folder paths purely as text, without asking the file system.
 */
#include "platform/QtFolderPath.h"

namespace platform {

bool EndsWithSeparator(const QString& path) { return path.endsWith('/') || path.endsWith('\\'); }

QString WithoutTrailingSeparator(const QString& path) {
  if (path.size() > 1 && EndsWithSeparator(path)) return path.left(path.size() - 1);
  return path;
}

QString JoinFolderPath(const QString& folder, const QString& subFolder) {
  const QString trimmed = folder.trimmed();
  const QString sub = subFolder.trimmed();
  QString base = trimmed;
  if (EndsWithSeparator(base)) base.chop(1);
  // For "/" the chop leaves base empty, so `trimmed` restores the root; with sub-folder "db" it
  // becomes "/db".
  if (sub.isEmpty()) return base.isEmpty() ? trimmed : base;
  return base + "/" + sub;
}

}  // namespace platform
