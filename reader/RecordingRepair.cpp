// repairRecording: one open of the file for the check and the write.
#include "reader/RecordingRepair.h"

#include "reader/QFileReader.h"

RecordingRepair repairRecording(const QString& path)
{
    RecordingRepair repair;
    QString why;
    repair.file = RecordingFile::open(path, true, &why);
    if (!repair.file) {
        // A file that cannot be opened for writing is refused as no recording when it is none
        // (a missing file, a folder, a pipe), and as one that cannot be repaired when it is.
        QString refusal;
        const std::unique_ptr<QFileReader> reader(createFileReader(path, 0, false, &refusal));
        repair.outcome = reader ? RecordingRepair::Outcome::Failed : RecordingRepair::Outcome::NotARecording;
        repair.reason = reader ? why : refusal;
        repair.writeRefusal = why;
        return repair;
    }
    const std::unique_ptr<QFileReader> reader(createFileReader(repair.file, 0, &why));
    if (!reader) {
        repair.outcome = RecordingRepair::Outcome::NotARecording;
        repair.reason = why;
        return repair;
    }
    reader->fixFile();
    switch (reader->repairOutcome()) {
    case RepairOutcome::Repaired:
        repair.outcome = RecordingRepair::Outcome::Repaired;
        break;
    case RepairOutcome::NothingToRepair:
        repair.outcome = RecordingRepair::Outcome::NothingToRepair;
        repair.reason = reader->repairNote();
        break;
    case RepairOutcome::None:
    case RepairOutcome::Failed:
        repair.outcome = RecordingRepair::Outcome::Failed;
        repair.reason = reader->refusal();
        break;
    }
    return repair;
}
