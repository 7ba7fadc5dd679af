// A card of sample recordings written into a folder, as the tests of the player's process use
// it: the recordings that samplegen plans for the options, encoded two at a time.
#pragma once

#include "tools/samplegen/SampleCard.h"

#include <QString>

namespace testsupport {

// Writes every recording planned for options into dir; false, with a test failure that says why,
// at the first one that cannot be written.
bool writeSampleCard(const samplegen::SampleOptions& options, const QString& dir);

}  // namespace testsupport
