// QFileReader: the reader interface shared by every recording format version. One reader opens
// one file (one channel of it), parses its header and second index, and hands out its frames one
// at a time as frame records in QMemUnit containers. Readers are created only by createFileReader,
// which tries every format newest first.
//
// The 27 virtual operations keep their slot order (destructor first, filePos last); the protected
// helpers below them give every format the same bounds-checked file access, frame-header reading,
// payload delivery and second index.
#pragma once

#include "reader/FileHeader.h"
#include "reader/FormatTraits.h"
#include "reader/FrameRecord.h"
#include "reader/QMemUnit.h"
#include "reader/Records.h"

#include <QMutex>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFile;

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
    // Why the last open refused the file, or why the last repair failed, with the numbers of the
    // check that failed ("index area ends at 30,000, past the end of the file at 20,012");
    // empty after a successful open or repair.
    const QString& refusal() const { return refusal_; }
    // The system's error code (errno) of the last read of the file that failed, 0 when the last
    // read succeeded or stopped at the end of the file: tells a card that cannot be read from a
    // recording that ends.
    int readError() const { return readError_; }
    // What sets this reader's format version apart from the others of its family.
    const FormatTraits& traits() const { return *traits_; }
    const QString& name() const { return name_; }
    const QString& path() const { return path_; }
    int channel() const { return channel_; }
    void setH265(bool h265) { h265_ = h265; }
    int64_t fileSize() const { return fileSize_; }
    uint64_t startTime() const { return startTime_; }
    uint64_t currentTime() const { return currentTime_; }
    bool isOpen() const { return file_ != nullptr; }
    int indexEntryCount() const;
    int currentIndexEntry() const;
    // The 43,200-byte alarm table and whether open read it completely from the file.
    const uint8_t* alarmTable() const { return alarmTable_.get(); }
    bool alarmTableValid() const { return alarmTableValid_; }

    // How far the search for the first key frame steps over stray bytes before giving up.
    static constexpr int64_t kMaxStartResyncBytes = 4 * 1024 * 1024;

    // Largest number of second-index entries any reader keeps (one day of seconds); longer
    // indexes are cut there so that a hostile count cannot make a reader allocate without bound.
    static constexpr int kMaxIndexEntries = 86400;

protected:
    QFileReader(int channel, const FormatTraits& traits);

    // --- refusals ---
    // How far open got before it refused: the probe keeps the refusal of the last format whose
    // signature matched, and stops at once when the file itself cannot be read.
    enum class RefusalStage : uint8_t { None, FileAccess, Signature, Structure, Repair };
    // Records why and returns false, so that a check reads `return refuse(...)`.
    bool refuse(const QString& why, RefusalStage stage = RefusalStage::Structure);
    // Refuses unless a structure ending at `end` lies within the file: "<what> ends at <end>,
    // past the end of the file at <size>".
    bool endsWithinFile(const QString& what, uint64_t end);
    // A count or offset with thousands separators, as refusals print them.
    static QString number(uint64_t value);

    // --- file access (all fail cleanly when no file is open) ---
    // Opens an existing regular file (never creates one, never waits on a pipe or device).
    bool openFile(const QString& path, bool writable);
    // Opens the file and reads the traits' header size into `bytes`: refuses a file without the
    // signature or this format's version word, or one that ends inside the header.
    bool openHeader(const QString& path, bool writable, uint8_t* bytes, FileHeaderStart& start);
    bool reopenForWriting();                     // reopens path_ read-write when no file is open
    bool readExact(void* dst, int64_t count);    // true only when all count bytes were read
    int64_t readUpTo(void* dst, int64_t count);  // bytes read, 0 on failure
    bool seekTo(int64_t pos);                    // positions past the end are clamped to the end
    bool seekToOffset(uint64_t pos);             // the same for unsigned offsets
    bool skipForward(int64_t count);
    bool writeAt(int64_t pos, const void* src, int64_t count);  // moves the cursor after the bytes
    bool flushFile();                                           // flushes and syncs the file to its storage

    // --- repair ---
    // The repair of the rebuilding formats: reopens the file for writing, lets `build` make the
    // whole new index area (it returns the duration to store) and writes it at `at`. The refusal
    // says why when it fails.
    void rebuildIndexInPlace(int64_t at, const std::function<uint32_t(std::vector<uint8_t>& area)>& build);
    // Writes a rebuilt index area at `at` and the duration field: room for it is made sure of
    // first, the bytes it replaces are kept, and a failed write puts them back, so that the file
    // ends either fully repaired or as it was. False (refusal set) on failure.
    bool writeRebuiltIndex(int64_t at, const std::vector<uint8_t>& area, uint32_t duration);

    void resetCursor();
    int64_t readAt(int64_t pos, uint8_t* dst, int64_t count);  // reads at pos, bytes read
    // Reads count bytes at pos into dst and, in the same system call, up to aheadSize following
    // bytes into the read-ahead block (their number in ahead). Returns the bytes put into dst.
    int64_t readWithAhead(int64_t pos, uint8_t* dst, int64_t count, int64_t aheadSize, int64_t& ahead);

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

    // --- second index (guarded by indexMutex_) ---
    void clearIndex();
    void appendIndexEntry(const IndexEntry& entry);  // ignored beyond kMaxIndexEntries
    // Sets the current entry to n and gives its offset; 0 (current entry unchanged) when missing.
    uint32_t lookupSecond(int n);
    bool indexEntryAt(int n, IndexEntry& out) const;
    // Reads count stored entries at `at`; refuses when the file ends before them.
    bool readStoredIndex(int64_t at, size_t count, const QString& what, std::vector<IndexEntry>& stored);
    // Appends the stored entries the traits' index rule keeps. StopImplausible stops before the
    // first entry that is not plausible: an offset not below the file size (files under 4 GiB),
    // an offset more than the traits' gap beyond the previous one (the first is compared with
    // 0), time and offset both 0, or, where the traits say so, both 0xFFFFFFFF (slots a repair
    // had no frame for). SkipZeroEntries skips all-zero entries and stops at the fifth.
    void appendStoredIndex(const std::vector<IndexEntry>& stored);
    // (time of last entry - time of first) in unsigned 32-bit arithmetic; 0 for an empty index.
    uint32_t indexTimeSpan() const;

    // Shared seek rule: (file size - base) / duration * seconds, in unsigned 64-bit arithmetic.
    uint64_t estimatedOffset(int64_t base, uint32_t durationSeconds, int seconds) const;

    const FormatTraits* traits_;  // this reader's row of the format table
    QString refusal_;             // why the last open or repair failed
    RefusalStage refusalStage_ = RefusalStage::None;

    std::unique_ptr<QFile> file_;  // the open file (unbuffered); null when closed
    QString path_;                 // kept so that fixFile can reopen the file
    int64_t fileSize_ = 0;         // taken when the file is opened
    QString name_;                 // header text in the local 8-bit code page
    bool h265_ = false;            // set by the factory, never read from the file
    int channel_ = 0;              // requested channel, then the channel delivered

    // Reading cursor over the file: the logical position, where the operating system's file
    // offset stands (-1 unknown), and one read-ahead block that serves frame headers and small
    // frames without a system call each. Seeks only move position_. The block grows while the
    // file is read front to back and shrinks to a frame header's worth after a skip.
    static constexpr int64_t kMaxReadAhead = 256 * 1024;
    static constexpr int64_t kSmallReadAhead = 512;
    int64_t position_ = 0;
    int64_t osPosition_ = -1;
    std::unique_ptr<uint8_t[]> readAhead_;  // kMaxReadAhead bytes once used
    int64_t aheadStart_ = 0;
    int64_t aheadLength_ = 0;
    int64_t fetchedEnd_ = -1;  // file offset after the last bytes fetched
    int64_t blockSize_ = kSmallReadAhead;
    int readError_ = 0;  // errno of the last read when it failed, else 0

    mutable QMutex indexMutex_;      // guards currentEntry_ and index_
    int currentEntry_ = 0;           // guarded by indexMutex_
    std::vector<IndexEntry> index_;  // guarded by indexMutex_

    uint64_t startTime_ = 0;    // timestamp of the frame that starts the recording
    uint64_t currentTime_ = 0;  // timestamp of the last video frame read or sought to

    std::unique_ptr<uint8_t[]> alarmTable_;  // kAlarmTableSize bytes, first four zero
    bool alarmTableValid_ = false;           // true when open read the whole table

private:
    // Replaces a text GPS payload at offset 22 by the 40-byte decoded record (the length field of
    // the record header keeps the stored length).
    static void convertTextGpsPayload(QMemUnit& unit);
    // Puts the 4-byte voice-frame header in front of an audio payload that lacks it (first byte
    // not 0 and second byte not 1) and adds 4 to the length field; leaves the unit unchanged when
    // the header is present or the unit has no room.
    static void addVoiceFrameHeader(QMemUnit& unit);
    friend QFileReader* createFileReader(const QString& path, int channel, bool writable, QString* refusal);
};

// Opens path with the first reader class, newest format first, whose open accepts it. channel 0
// asks for the first channel present; writable opens the file for reading and writing (repairs).
// Returns an open reader owned by the caller, or null when no format accepts the file; then
// refusal (when given) says why: the refusal of the format whose signature the file carries, or
// why it carries none. The refusal is also logged under "vexa.reader.refusal" (off by default).
QFileReader* createFileReader(const QString& path, int channel, bool writable, QString* refusal = nullptr);
