// The fuzz seed corpus: one small recording of every format version, written with the recording
// writer, plus a few damaged ones (zeroed index, cuts, a stray byte, a wrong sync word).
#pragma once

#include <QString>

#include <vector>

struct SeedFile {
    QString path;
    QString version;    // the format's name, "V120" ... "V800"
    bool wellFormed;    // written without damage: a reader must accept it and deliver frames
    int channelFrames;  // frames written for the first channel (its own and the channel-less GPS)
};

// Writes the corpus into dir (created when missing). Returns the files written; empty on failure.
std::vector<SeedFile> writeSeedCorpus(const QString& dir);
