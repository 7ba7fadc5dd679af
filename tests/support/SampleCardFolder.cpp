// A sample card written into a folder.
#include "SampleCardFolder.h"

#include <gtest/gtest.h>

namespace testsupport {

// Plans the card, then writes its recordings in order and stops at the first failure; recordings
// written before that stay in the folder.
bool writeSampleCard(const samplegen::SampleOptions& options, const QString& dir)
{
    for (const samplegen::RecordingPlan& plan : samplegen::planCard(options)) {
        QString error;
        if (!samplegen::writePlannedRecording(plan, dir, 2, &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
    }
    return true;
}

}  // namespace testsupport
