// The table of format versions: each family's shared traits in its maker, each version's own in
// its row.
#include "reader/FormatTraits.h"

namespace {

using FL = FrameLayout;
using GP = GpsPayload;
using AP = AudioPayload;

constexpr uint32_t kOneChannelHeader = 100;
constexpr uint32_t kMultiChannelHeader = 48;
// Largest step between successive index offsets that a family accepts.
constexpr uint32_t kOneChannelIndexGap = 2000000;
constexpr uint32_t kMultiChannelIndexGap = 10000000;
// Frames examined for the start frame.
constexpr int kKeyFrameSearch = 101;
constexpr int kVideoFrameSearch = 401;

// The one-channel files of versions 0x400 to 0x402: a 100-byte header with the stream
// description and the index entry count, the index, the frames; no end marker, no repair.
constexpr FormatTraits oneChannel(const char* name, uint32_t version, FL layout, IndexRule index,
                                  StartFrame start, GP gps, IndexRepair repair)
{
    return {name,
            version,
            0,
            kOneChannelHeader,
            layout,
            VideoCodec::H264,
            gps,
            AP::AsStored,
            false,
            index,
            kOneChannelIndexGap,
            false,
            start,
            kKeyFrameSearch,
            DurationRule::IndexSpanAndSecond,
            repair,
            SeekLog::Pos,
            ChannelTable::None,
            AlarmArea::None,
            AuxFrames::None,
            false};
}

// The multi-channel files of versions 0x500 to 0x600: a 48-byte header, the channel table, one
// index block per channel, the frames of every channel with text GPS; the repair rebuilds the
// index blocks. Version 0x500 chooses channels by count and starts at its own channel's video;
// the later versions choose by number and start at any channel's video.
constexpr FormatTraits multiChannel(const char* name, uint32_t version, ChannelTable table, FL layout,
                                    AlarmArea alarms, bool logsFrameTypes, bool nameFromHeader)
{
    const bool first = table == ChannelTable::NthPresent;
    return {name,
            version,
            0,
            kMultiChannelHeader,
            layout,
            VideoCodec::H264,
            GP::TextDecoded,
            AP::AsStored,
            nameFromHeader,
            IndexRule::StopImplausible,
            kMultiChannelIndexGap,
            true,
            first ? StartFrame::OwnVideoFrame : StartFrame::AnyVideoFrame,
            kVideoFrameSearch,
            DurationRule::IndexSpan,
            IndexRepair::Rebuild,
            first ? SeekLog::Pos : SeekLog::TimeStamp,
            table,
            alarms,
            first ? AuxFrames::ChannelLessAudio : AuxFrames::NotVideoOrAudio,
            logsFrameTypes};
}

// The per-channel file sets of versions 0x700 to 0x800: header, one channel description,
// extra data, a 3605-entry index area, frames with 18-byte headers; the repair rebuilds the index.
constexpr FormatTraits perChannelSet(const char* name, uint32_t version, uint32_t headerSize, GP gps,
                                     AP audio, DurationRule duration, VideoCodec video)
{
    return {name,
            version,
            0,
            headerSize,
            FL::Header18TypeLast,
            video,
            gps,
            audio,
            true,
            IndexRule::StopImplausible,
            kOneChannelIndexGap,
            false,
            StartFrame::CheckedKeyFrame,
            kKeyFrameSearch,
            duration,
            IndexRepair::Rebuild,
            SeekLog::TimeStamp,
            ChannelTable::None,
            AlarmArea::None,
            AuxFrames::NotVideoOrAudio,
            false};
}

}  // namespace

namespace formats {

const FormatTraits kNone = {"",
                            0,
                            0,
                            0,
                            FL::Header22,
                            VideoCodec::H264,
                            GP::AsStored,
                            AP::AsStored,
                            false,
                            IndexRule::None,
                            0,
                            false,
                            StartFrame::FirstFrame,
                            0,
                            DurationRule::IndexSpan,
                            IndexRepair::None,
                            SeekLog::None,
                            ChannelTable::None,
                            AlarmArea::None,
                            AuxFrames::None,
                            false};

// The oldest files: 100-byte header, plain frame types, a length measured from the frames.
const FormatTraits kV120 = {"V120",
                            0x101,
                            0x102,
                            kOneChannelHeader,
                            FL::Header20PlainType,
                            VideoCodec::H264,
                            GP::AsStored,
                            AP::AsStored,
                            false,
                            IndexRule::None,
                            0,
                            false,
                            StartFrame::FirstFrame,
                            0,
                            DurationRule::Measured,
                            IndexRepair::None,
                            SeekLog::None,
                            ChannelTable::None,
                            AlarmArea::None,
                            AuxFrames::None,
                            false};

//                            class   version frame header  index rule                   start frame                    GPS payload      fixFile
const FormatTraits kV400 = oneChannel("V400", 0x400, FL::Header20, IndexRule::SkipZeroEntries,
                                      StartFrame::FirstFrame, GP::AsStored, IndexRepair::NoneRewindToIndex);
const FormatTraits kV401 = oneChannel("V401", 0x401, FL::Header22, IndexRule::SkipZeroEntries,
                                      StartFrame::KeyFrame, GP::AsStored, IndexRepair::NoneRewindToIndex);
const FormatTraits kV402 = oneChannel("V402", 0x402, FL::Header24, IndexRule::StopImplausible,
                                      StartFrame::ResyncedKeyFrame, GP::TextDecoded, IndexRepair::None);

//                              class   version channel table             frame header              alarm area          frame-type log  name
const FormatTraits kV500 =
    multiChannel("V500", 0x500, ChannelTable::NthPresent, FL::Header24, AlarmArea::None, false, true);
const FormatTraits kV501 =
    multiChannel("V501", 0x501, ChannelTable::ByNumber, FL::Header24, AlarmArea::None, false, false);
const FormatTraits kV502 =
    multiChannel("V502", 0x502, ChannelTable::ByNumber, FL::Header24, AlarmArea::Read, true, true);
const FormatTraits kV503 =
    multiChannel("V503", 0x503, ChannelTable::ByNumber, FL::Header24, AlarmArea::Read, true, true);
const FormatTraits kV510 =
    multiChannel("V510", 0x510, ChannelTable::ByNumber, FL::Header18TimeFirst, AlarmArea::None, false, true);
const FormatTraits kV600 =
    multiChannel("V600", 0x600, ChannelTable::ByNumber, FL::Header24, AlarmArea::Skipped, true, true);

//                               class   version header GPS payload      audio payload          duration                        video
const FormatTraits kV700 = perChannelSet("V700", 0x700, 48, GP::TextDecoded, AP::AsStored,
                                         DurationRule::HeaderElseIndex, VideoCodec::H264);
const FormatTraits kV710 = perChannelSet("V710", 0x710, 48, GP::TextDecoded, AP::VoiceHeaderAdded,
                                         DurationRule::HeaderElseIndex, VideoCodec::H264);
const FormatTraits kV720 = perChannelSet("V720", 0x720, 48, GP::TextDecoded, AP::VoiceHeaderAdded,
                                         DurationRule::HeaderElseIndex, VideoCodec::H265);
const FormatTraits kV730 = perChannelSet("V730", 0x730, 48, GP::AsStored, AP::AsStored,
                                         DurationRule::HeaderElseIndex, VideoCodec::H264);
const FormatTraits kV740 = perChannelSet("V740", 0x740, 48, GP::AsStored, AP::VoiceHeaderAdded,
                                         DurationRule::HeaderElseIndex, VideoCodec::H264);
const FormatTraits kV800 = perChannelSet("V800", 0x800, 49, GP::TextDecoded, AP::AsStored,
                                         DurationRule::HeaderOnly, VideoCodec::H264);

}  // namespace formats
