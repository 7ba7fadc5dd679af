// QFileReader: the reader interface shared by every recording format version. One reader reads
// one channel of one file: it parses the file's header and second index, and hands out the
// channel's frames one at a time as frame records in QMemUnit containers. Readers are created only
// by createFileReader, which reads the file's signature once and picks the reader class of its
// format version from the format table; the channels of one file are read through one open file
// (RecordingFile) and, in multi-channel files, one demuxer (FrameDemuxer) that reads each frame
// header once for all of them.
//
// The 27 virtual operations keep their slot order (destructor first, filePos last). What the
// readers share is composed, not inherited: the reader's position in its file (FileCursor), its
// second index (SecondIndex), and the protected helpers below for frame headers, frame delivery,
// seeking and the repair; each format class keeps only what its format does differently.
#pragma once

#include "reader/FileHeader.h"
#include "reader/FormatTraits.h"
#include "reader/FrameRecord.h"
#include "reader/KeyFrameScan.h"
#include "reader/QMemUnit.h"
#include "reader/RecordingFile.h"
#include "reader/Records.h"
#include "reader/SecondIndex.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FrameDemuxer;

// What the last fixFile did.
enum class RepairOutcome : uint8_t {
    None,             // no repair yet
    Repaired,         // the new index and length are in the file
    NothingToRepair,  // the file already holds them, or its format has no index to rebuild
    Failed,           // the file was left as it was; refusal() says why
};

class QFileReader {
public:
    // A reader of no format (every open refuses); the format readers pass their traits row.
    explicit QFileReader(int channel);
    virtual ~QFileReader();  // 0
    QFileReader(const QFileReader&) = delete;
    QFileReader& operator=(const QFileReader&) = delete;

    virtual bool open(const QString& path, bool writable);       // 1
    virtual void close();                                        // 2
    virtual void getFileInfo(FileInfoRecord* info) const;        // 3
    virtual bool isH265() const;                                 // 4
    virtual void fixFile();                                      // 5
    virtual bool atEnd() const;                                  // 6
    virtual void reservedA();                                    // 7
    virtual int channelCount() const;                            // 8
    virtual int channelAt(int index) const;                      // 9
    virtual uint16_t deviceType() const;                         // 10
    virtual int audioType() const;                               // 11
    virtual void seekToSecond(int seconds);                      // 12
    virtual int elapsedSeconds() const;                          // 13
    virtual int duration() const;                                // 14
    virtual bool hasAudio() const;                               // 15
    virtual int frameInterval() const;                           // 16
    virtual int frameRate() const;                               // 17
    virtual int videoWidth() const;                              // 18
    virtual int videoHeight() const;                             // 19
    virtual bool readFrame(int step, QMemUnit** out, bool aux);  // 20
    virtual bool readNextFrame(QMemUnit** out);                  // 21
    virtual bool readNextAuxFrame(QMemUnit** out);               // 22
    virtual void rewind();                                       // 23
    virtual void reservedB();                                    // 24
    virtual void seekFilePos(uint32_t pos);                      // 25
    virtual int64_t filePos() const;                             // 26

    // Plain accessors (not part of the virtual interface).
    // Reads this reader's format from a file already open, shared with the other readers of the
    // file (and, in multi-channel files, with their demuxer, made here when none is given). False,
    // with the refusal set and the file let go, when the file is not of this format.
    bool attach(std::shared_ptr<RecordingFile> file, std::shared_ptr<FrameDemuxer> demuxer = nullptr);
    // The open file and the demuxer, to open another channel of the same file with.
    const std::shared_ptr<RecordingFile>& file() const { return cursor_.sharedFile(); }
    const std::shared_ptr<FrameDemuxer>& demuxer() const { return demuxer_; }

    // Why the last open refused the file, or why the last repair failed, with the numbers of the
    // check that failed ("index area ends at 30,000, past the end of the file at 20,012");
    // empty after a successful open or repair.
    const QString& refusal() const { return refusal_; }
    // The system's error number (errno) of the last read of the file that failed, 0 when the last
    // read succeeded or stopped at the end of the file (RecordingFile::readError).
    int readError() const { return cursor_.file() ? cursor_.file()->readError() : 0; }
    // What the last fixFile did, and for NothingToRepair why there was nothing to do.
    RepairOutcome repairOutcome() const { return repairOutcome_; }
    const QString& repairNote() const { return repairNote_; }
    // What sets this reader's format version apart from the others of its family.
    const FormatTraits& traits() const { return *traits_; }
    // The version word the file carries at offset 4.
    uint32_t versionWord() const { return versionWord_; }
    const QString& name() const { return name_; }
    const QString& path() const { return path_; }
    int channel() const { return channel_; }
    void setH265(bool h265) { h265_ = h265; }
    int64_t fileSize() const { return cursor_.size(); }
    uint64_t startTime() const { return startTime_; }
    uint64_t currentTime() const { return currentTime_; }
    bool isOpen() const { return cursor_.isOpen(); }
    int indexEntryCount() const { return index_.count(); }
    int currentIndexEntry() const { return index_.current(); }
    // Entry n of the second index; false when there is none.
    bool indexEntryAt(int n, IndexEntry& out) const { return index_.entryAt(n, out); }
    // The 43,200-byte alarm table and whether open read it completely from the file.
    const uint8_t* alarmTable() const { return alarmTable_.get(); }
    bool alarmTableValid() const { return alarmTableValid_; }

    // Reads up to `frames` more frame headers into the scan, from where its last slice ended (the
    // first slice starts at the first frame), filing each key frame under its channel; the
    // reader's own position is left where it was, so that a reader may scan between its reads.
    // True once the scan is done.
    bool scanKeyFrames(KeyFrameScan& scan, int frames);

    // How far the search for the first key frame steps over stray bytes before giving up.
    static constexpr int64_t kMaxStartResyncBytes = 4 * 1024 * 1024;
    // Largest number of second-index entries any reader keeps.
    static constexpr int kMaxIndexEntries = SecondIndex::kMaxEntries;

protected:
    QFileReader(int channel, const FormatTraits& traits);

    // Opening: the format's own checks and parsing of the file attached to the cursor, from its
    // start; false (refusal set) when the file is not of this format.
    virtual bool parseFile();

    // --- refusals ---
    // How far open got before it refused: a file that cannot be read at all, one without this
    // format's signature, one whose structure fails a check, or a repair that failed.
    enum class RefusalStage : uint8_t { None, FileAccess, Signature, Structure, Repair };
    // Records why and returns false, so that a check reads `return refuse(...)`.
    bool refuse(const QString& why, RefusalStage stage = RefusalStage::Structure);
    // Refuses unless a structure ending at `end` lies within the file: "<what> ends at <end>,
    // past the end of the file at <size>".
    bool endsWithinFile(const QString& what, uint64_t end);
    // A count or offset with thousands separators, as refusals print them.
    static QString number(uint64_t value);

    // --- the reader's position in its file (all fail cleanly when no file is open) ---
    // Reads the traits' header size into `bytes` from the start of the file: refuses a file
    // without the signature or this format's version word, or one that ends inside the header.
    bool readFileHeader(uint8_t* bytes, FileHeaderStart& start);
    bool readExact(void* dst, int64_t count) { return cursor_.readExact(dst, count); }
    int64_t readUpTo(void* dst, int64_t count) { return cursor_.readUpTo(dst, count); }
    bool seekTo(int64_t pos) { return cursor_.seekTo(pos); }
    bool seekToOffset(uint64_t pos) { return cursor_.seekToOffset(pos); }
    bool skipForward(int64_t count) { return cursor_.skipForward(count); }

    // --- repair ---
    // The repair of the rebuilding formats: the file is opened again for writing when the reader
    // was closed, `build` makes the whole new index area (it returns the duration to store), and
    // the area and the duration field go into the file, provided it is still the file that open
    // checked. The outcome says what happened; the refusal why it failed.
    void rebuildIndexInPlace(int64_t at, const std::function<uint32_t(std::vector<uint8_t>& area)>& build);
    // The formats without an index to rebuild: nothing to repair, and why.
    void nothingToRepair(const QString& why);

    // --- frame headers ---
    // One frame header with the type as the format stores it: the plain type byte of the
    // plain-type layouts (the record keeps only four bits of it), else the record's type.
    struct StoredFrame {
        FrameHeader header;
        uint8_t type = 0;
    };
    FrameLayout frameLayout() const { return traits_->frameLayout; }
    // Reads one frame header at the file position. Fails on a short read.
    bool readFrameHeader(FrameHeader& out);
    bool readStoredFrame(StoredFrame& out);
    static bool decodeStoredFrame(FrameLayout layout, const uint8_t* bytes, size_t size, StoredFrame& out);
    // Moves the file position back over a header just read.
    bool unreadFrameHeader();
    // From the file position, finds the frame that starts the recording by the traits' start
    // rule, within the traits' number of frames; refuses the file when there is none.
    bool findStartFrame(StoredFrame& start);
    // One-channel formats: reads the next frame, whatever it is; a video frame moves the current
    // time. channelBits go into the record's channel bits.
    bool readEveryFrame(QMemUnit** out, uint8_t channelBits);

    // --- seeking ---
    // Writes the traits' debug line of a seek.
    void logSeek(int seconds) const;
    // The offset of second `seconds` from the index. A missing entry, one at 0 or one beyond the
    // file sends the reader to the end of the file (false), unless the index is empty and an
    // estimate is given, which is then the offset.
    bool seekTarget(int seconds, const uint64_t* estimate, uint64_t& offset);
    // Skips frames from `frame`, a header just read, up to the first video frame, and stops on
    // its header; ends at a short read, the end of the file or wrong sync words.
    void scanToVideoFrame(StoredFrame frame);
    // Reads a header at the file position and scans from it.
    void landOnVideoFrame();
    // Shared seek rule: (file size - base) / duration * seconds, in unsigned 64-bit arithmetic.
    uint64_t estimatedOffset(int64_t base, uint32_t durationSeconds, int seconds) const;

    // --- frame delivery ---
    // Creates a unit with the record header of `header`, reads the payload into it and converts
    // it as the traits say for its stored type (text GPS decoded, voice-frame header added).
    // Fails (out null, nothing leaked) when the payload is longer than a unit holds or the read
    // is short.
    bool deliverFrame(const FrameHeader& header, QMemUnit** out, uint8_t storedType);
    bool deliverFrame(const FrameHeader& header, QMemUnit** out)
    {
        return deliverFrame(header, out, header.type());
    }
    // Skips a frame's payload by seeking past it.
    bool skipPayload(const FrameHeader& header);

    // --- second index ---
    // Reads count stored entries at `at`; refuses when the file ends before them.
    bool readStoredIndex(int64_t at, size_t count, const QString& what, std::vector<IndexEntry>& stored);
    // Appends the stored entries the traits' index rule keeps (SecondIndex::appendStored).
    void appendStoredIndex(const std::vector<IndexEntry>& stored);

    const FormatTraits* traits_;  // this reader's row of the format table
    QString refusal_;             // why the last open or repair failed
    RefusalStage refusalStage_ = RefusalStage::None;
    RepairOutcome repairOutcome_ = RepairOutcome::None;
    QString repairNote_;  // NothingToRepair: why

    FileCursor cursor_;                      // the open file (shared) and this reader's position
    std::shared_ptr<FrameDemuxer> demuxer_;  // multi-channel files: the file's demuxer, shared
    QString path_;                           // kept so that fixFile can open the file again
    FileIdentity checked_;                   // the file that open checked, which a repair writes
    uint32_t versionWord_ = 0;               // the file's version word
    QString name_;                           // header text in the local 8-bit code page
    bool h265_ = false;                      // set by the factory, never read from the file
    int channel_ = 0;                        // requested channel, then the channel delivered

    SecondIndex index_;

    uint64_t startTime_ = 0;    // timestamp of the frame that starts the recording
    uint64_t currentTime_ = 0;  // timestamp of the last video frame read or sought to

    std::unique_ptr<uint8_t[]> alarmTable_;  // kAlarmTableSize bytes, first four zero
    bool alarmTableValid_ = false;           // true when open read the whole table

private:
    // Reopens path_ for reading and writing when no file is open.
    bool reopenForWriting();
    // Replaces a text GPS payload by the 40-byte decoded record (the length field of the record
    // header keeps the stored length).
    static void convertTextGpsPayload(QMemUnit& unit);
    // Puts the 4-byte voice-frame header in front of an audio payload that lacks it (first byte
    // not 0 and second byte not 1) and adds 4 to the length field; leaves the unit unchanged when
    // the header is present or the unit has no room.
    static void addVoiceFrameHeader(QMemUnit& unit);
};

// Opens path with the reader class of the format version its signature names (channel 0 asks
// for the first channel present; writable opens the file for reading and writing, for repairs).
// Returns an open reader owned by the caller, or null when the file is no recording its reader
// accepts; then refusal (when given) says why. The refusal is also logged under
// "vexa.reader.refusal" (off by default).
QFileReader* createFileReader(const QString& path, int channel, bool writable, QString* refusal = nullptr);
// The same on a file already open: another reader of it, sharing the file and, when given, the
// demuxer of its other channels' readers.
QFileReader* createFileReader(const std::shared_ptr<RecordingFile>& file, int channel,
                              QString* refusal = nullptr,
                              const std::shared_ptr<FrameDemuxer>& demuxer = nullptr);

// Every channel of a recording file with one open of the file: the readers that the catalogue
// plays a single-file recording with, one for each channel number greater than 0 that a channel-0
// reader lists with channelAt (in that order), all reading the one open file through one
// demuxer. Empty when no reader accepts the file (refusal then says why) or it lists no channel.
std::vector<std::unique_ptr<QFileReader>> createChannelReaders(const QString& path,
                                                               QString* refusal = nullptr);
