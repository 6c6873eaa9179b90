/*
 * Gathers records in memory per file path, writes each file in one go and reports the result to
 * the manifest. Stored and Live build a relative path and hand over to Add, which appends the
 * bytes and counts the record; Flush writes the gathered files and remembers their paths. AddTo
 * belongs after the last Flush, because records are counted when added but files are listed only
 * once written.
 */
#include "tools/GeneratorFiles.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"

namespace gen {

// Each value must lie in 0..99, as it becomes exactly two digits: hour 9 gives "09".
std::string Stamp(Date date, int hour, int minute, int second) {
  std::string text = DateText(date);
  for (int value : {hour, minute, second}) {
    text += static_cast<char>('0' + value / 10);
    text += static_cast<char>('0' + value % 10);
  }
  return text;
}

LinkFiles::LinkFiles(std::filesystem::path root, std::string area, std::string version)
    : root_(std::move(root)), area_(std::move(area)), version_(std::move(version)) {}

void LinkFiles::WriteLinkIni() {
  std::error_code ec;
  std::filesystem::create_directories(root_, ec);
  if (ec) throw std::runtime_error("cannot create " + root_.string() + ": " + ec.message());
  // The ini file is Shift-JIS like every other ini file of the program.
  const std::string text =
      "[Link]\r\nVersion=" + version_ + "\r\nSavePath=" + (root_ / "save").generic_string() + "\r\nStatusStep=0\r\n";
  std::string error;
  if (!platform::WriteFileAtomically(root_ / "link.ini", platform::Utf8ToSjis(text), &error)) {
    throw std::runtime_error("cannot write " + (root_ / "link.ini").string() + ": " + error);
  }
}

std::string LinkFiles::StoredPath(const std::string& dataSpec, const std::string& stamp, const std::string& name) {
  return "stored/" + dataSpec + "/" + stamp + "_" + name + ".txt";
}

std::string LinkFiles::LivePath(const std::string& dataSpec, const std::string& key) {
  return "rt/" + dataSpec + "/" + key + ".txt";
}

void LinkFiles::Stored(const std::string& dataSpec, const std::string& stamp, const std::string& name,
                       const Record& record) {
  Add(StoredPath(dataSpec, stamp, name), true, record);
}

void LinkFiles::Live(const std::string& dataSpec, const std::string& key, const Record& record) {
  Add(LivePath(dataSpec, key), false, record);
}

void LinkFiles::Add(const std::string& path, bool stored, const Record& record) {
  // Flush opens files with "wb", which would wipe the records already written under this path, so
  // a late record is refused before anything changes.
  if (writtenPaths_.count(path)) throw std::logic_error("a file is written once: " + path);
  // The index maps a path to its position in pending_, not to a pointer, since push_back may move
  // the elements. A known path keeps its old position.
  auto [it, added] = pendingIndex_.try_emplace(path, pending_.size());
  if (added) pending_.push_back({path, {}, stored, {}});
  Pending& file = pending_[it->second];
  const std::string kind(record.kind());
  // Checked before the bytes are appended, so a refused record leaves the file's content and the
  // counts as they were. Live files may mix kinds.
  if (file.stored && !file.kinds.empty() && file.kinds.front().first != kind) {
    throw std::logic_error("a stored file takes one record kind: " + path);
  }
  file.bytes += record.bytes();
  bool counted = false;
  for (auto& [k, n] : file.kinds) {
    if (k == kind) {
      ++n;
      counted = true;
    }
  }
  if (!counted) file.kinds.emplace_back(kind, 1);
  ++kindCounts_[kind];
  // Counts the record a second time, split by its third byte, so a record needs at least three
  // bytes.
  ++dataKindCounts_[{kind, record.bytes()[2]}];
}

void LinkFiles::Flush() {
  for (Pending& file : pending_) {
    const std::filesystem::path path = root_ / file.path;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create " + path.parent_path().string() + ": " + ec.message());
    // Names never repeat within a run, so the files are written straight, not replaced.
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
    // Buffered data may fail to reach the disk only at closing, so the result of fclose counts
    // too. release() gives up the handle first, otherwise the deleter would close it twice; after
    // a failed fwrite the deleter does the closing.
    if (!out || std::fwrite(file.bytes.data(), 1, file.bytes.size(), out.get()) != file.bytes.size() ||
        std::fclose(out.release()) != 0) {
      throw std::runtime_error("cannot write " + path.string());
    }
    written_.push_back({area_, file.path, file.kinds});
    writtenPaths_.insert(file.path);
  }
  pending_.clear();
  pendingIndex_.clear();
}

void LinkFiles::AddTo(Manifest& manifest) const {
  manifest.files.insert(manifest.files.end(), written_.begin(), written_.end());
  // A data kind of 0 marks the total of a record kind; the next loop adds its split. Everything is
  // appended, so a second call would list it all again.
  for (const auto& [kind, n] : kindCounts_) manifest.counts.push_back({area_, kind, 0, n});
  for (const auto& [key, n] : dataKindCounts_) manifest.counts.push_back({area_, key.first, key.second, n});
}

}  // namespace gen
