#pragma once
// The racing data links (central and local) as a folder: the same calls the import windows make
// of the real links, serving the records of a link folder.
//
//   <root>/link.ini       [Link] Version (four digits), SavePath (default <root>/save),
//                         StatusStep (files "downloaded" per status call; 0 = all at once)
//                         [Fault] <call>=<step>,<code>: the <step>-th call of that kind since
//                         the last Init answers <code> instead ("throw" raises DataLinkError).
//                         Calls: Init (counted since the link was made), Open, Status, Read,
//                         Skip, Cancel, Close, RTOpen.
//   <root>/stored/<KIND>/<yyyymmddhhnnss>_<name>.txt   stored data, one record kind per file
//   <root>/rt/<KIND>/<key>.txt                         live data, key yyyymmdd or yyyymmddccrr;
//                                                      served as announced by the clock's time
//                                                      (platform/DataLinkLive.h)
//   <SavePath>/cache/<KIND>/<file>                     files already downloaded
//
// Records are Shift-JIS lines, each delivered with its CR LF, byte for byte as in the file.
// Everything runs on the calling thread; a "download" is a copy into the cache.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class DataLinkFlavour { Central, Local };

// What a [Fault] entry with the code "throw" raises, standing for a failure inside the control.
class DataLinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Result codes the import windows know.
inline constexpr int kLinkOk = 0;
inline constexpr int kLinkNoData = -1;           // open: nothing new; read: end of one file
inline constexpr int kLinkDownloading = -3;      // read: the file is not downloaded yet
inline constexpr int kLinkBadParameter = -100;   // settings could not be saved
inline constexpr int kLinkNoSid = -101;
inline constexpr int kLinkSidTooLong = -102;
inline constexpr int kLinkBadSid = -103;
inline constexpr int kLinkBadDataSpec = -111;
inline constexpr int kLinkBadFromTime = -112;
inline constexpr int kLinkBadToTime = -113;
inline constexpr int kLinkBadKey = -114;
inline constexpr int kLinkBadOption = -115;
inline constexpr int kLinkBadSpecOption = -116;
inline constexpr int kLinkNotInitialised = -201;
inline constexpr int kLinkNotClosed = -202;
inline constexpr int kLinkNotOpened = -203;
inline constexpr int kLinkBadRegistry = -211;    // no link folder
inline constexpr int kLinkEmptyFile = -402;
inline constexpr int kLinkBadFileContent = -403;  // read: a line longer than the read buffer
inline constexpr int kLinkDownloadFailed = -502;
inline constexpr int kLinkFileNotFound = -503;

// The read buffer the import windows give the link: a record line (CR LF included) longer
// than this is no record of any kind.
inline constexpr std::size_t kLinkReadBufferSize = 110000;

// "yyyymmddhhnnss" naming a real moment: the form of a from-time and of a file's time stamp.
bool IsLinkDateTime(std::string_view text);

class DataLink {
 public:
  // `root` is the link folder of platform.ini; empty or missing = the link is not installed.
  DataLink(DataLinkFlavour flavour, std::filesystem::path root);

  // Whether a link folder is set and exists.
  static bool IsInstalled(const std::filesystem::path& root);
  bool Installed() const;
  DataLinkFlavour Flavour() const { return flavour_; }
  const std::filesystem::path& Root() const { return root_; }

  // Re-reads link.ini and forgets the step counts of the faults. The identification must be
  // 1 to 64 bytes of printable ASCII not starting with a blank (-101, -102, -103); -211 when
  // the link is not installed. An open data kind stays open.
  int Init(const std::string& sid);

  // Version of link.ini, four digits ("0490" central, "0330" local when the file has none);
  // empty when the link is not installed.
  std::string Version() const;
  void SetParentWindow(std::intptr_t window) { parentWindow_ = window; }
  std::intptr_t ParentWindow() const { return parentWindow_; }

  // Opens stored data: `dataSpec` is one or more four-letter data kinds joined, `fromTime`
  // "yyyymmddhhnnss" optionally followed by "-" and a to-time, `option` 1 (normal), 2 (this
  // week: RACE, TOKU, TCVN and RCVN only), 3 or 4 (set-up). Selects the files whose time stamp
  // is newer than the from-time (not older, for set-up) and not newer than the to-time, in
  // time-stamp, data kind and name order. 0 with the counts and the newest stamp; -1 when no file is
  // selected; an error code for bad arguments or calls out of order.
  int Open(const std::string& dataSpec, const std::string& fromTime, int option, int& readCount,
           int& downloadCount, std::string& lastFileTimestamp);
  // Downloads StatusStep more files (all when 0) and answers how many of the open's downloads
  // are done; -203 when nothing is open.
  int Status();
  // The next record: its length (above 0) with the record and its file's name; -1 at the end
  // of each file; 0 after the last file; -3 when the file is not downloaded yet; -402 for an
  // empty file; -403 for a line longer than kLinkReadBufferSize (passed over, the next Read
  // goes on after it); -203 when nothing is open. `fileName` names the file the answer is
  // about (the file being read, or the one just finished), empty when there is none, also
  // when the answer is an error.
  int Read(std::string& record, std::string& fileName);
  // Leaves the rest of the file being read: the next Read answers the next file's first record.
  // -203 when nothing is open.
  int Skip();
  // Stops the downloads of the open data kind; -203 when nothing is open.
  int Cancel();
  // Ends an open or real-time open; always 0.
  int Close();
  // Opens the live file of `dataSpec` ("0B" and two digits) and `key` with the records
  // announced by the clock's time: 0 to read, -1 when there is none (no file, or nothing of it
  // announced yet), -111/-114 for bad arguments, -201/-202 out of order.
  int RTOpen(const std::string& dataSpec, const std::string& key);

  // Total size of the open's files, in thousands of bytes (rounded up).
  std::int64_t TotalReadFileSize() const { return totalReadFileSize_; }
  // Size in bytes of the file being read, or of the file just finished or skipped.
  std::int64_t CurrentReadFileSize() const { return currentReadFileSize_; }

  // The folder the link downloads into (absolute); empty when the link is not installed.
  std::filesystem::path SavePath() const;
  int StatusStep() const { return statusStep_; }
  // Writes SavePath and StatusStep into link.ini (other lines kept): 0, or -100 when the file
  // cannot be written or the values are unusable (an empty path, a negative step).
  int SaveSettings(const std::filesystem::path& savePath, int statusStep);

 private:
  struct File {
    std::string stamp;     // "yyyymmddhhnnss"; empty for a live file
    std::string dataSpec;
    std::string name;      // file name without folder, as delivered with the records
    std::filesystem::path source;
    std::uint64_t size = 0;
    bool cached = false;   // in the cache (stored) or readable where it is (live)
    bool live = false;
    std::string content;   // a live file's records announced by the open's time
  };
  enum class Call { Init, Open, Status, Read, Skip, Cancel, Close, RTOpen, Count };
  struct FaultEntry {
    int step = 0;  // 0 = none
    int code = 0;
    bool raise = false;
  };
  struct Settings {
    std::string version;
    std::filesystem::path savePath;
    int statusStep = 0;
    std::vector<FaultEntry> faults;  // by Call
  };

  // Reads link.ini; false when it exists but cannot be read as an ini file.
  bool LoadLinkIni(Settings& settings) const;
  void Apply(Settings settings);
  // Counts the call and answers whether this step of it is faulted (its code in `code`);
  // throws DataLinkError for "throw".
  bool Fault(Call call, int& code);
  static bool FaultAt(const std::vector<FaultEntry>& faults, Call call, int step, int& code);
  std::filesystem::path CachePath(const File& file) const;
  bool Downloaded(const File& file) const;
  bool Download(const File& file);
  int OpenFile(std::size_t index);
  void CloseCurrentFile();
  // Appends the next piece of the file in hand to the buffer (dropping what was handed out);
  // false on a read error.
  bool FillBuffer();
  void ResetOpen();

  static constexpr std::size_t kReadPiece = 1 << 20;

  DataLinkFlavour flavour_;
  std::filesystem::path root_;
  std::string version_;
  std::filesystem::path savePath_;
  int statusStep_ = 0;
  std::vector<FaultEntry> faults_;  // by Call
  std::vector<int> steps_;          // by Call, since the last Init (Init: since construction)
  std::intptr_t parentWindow_ = 0;

  bool initialised_ = false;
  bool open_ = false;    // stored data open
  bool rtOpen_ = false;  // live data open
  bool cancelled_ = false;
  std::vector<File> files_;
  std::vector<std::size_t> toDownload_;  // indexes into files_
  std::size_t downloaded_ = 0;
  std::size_t current_ = 0;  // file being read
  std::ifstream in_;         // the file being read
  std::istringstream live_;  // or the live records in hand
  std::istream* source_ = &in_;
  // The part of it read: bytes [0, size_) of a buffer of capacity_ bytes, kept from file to
  // file of an open data kind and never cleared before it is read into.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t offset_ = 0;   // next record in the buffer: what lies before it is handed out
  std::string_view Buffered() const { return {buffer_.get(), size_}; }
  bool fileLoaded_ = false;
  bool atEnd_ = false;       // the whole file has been read into the buffer
  std::int64_t totalReadFileSize_ = 0;
  std::int64_t currentReadFileSize_ = 0;
};

}  // namespace platform
