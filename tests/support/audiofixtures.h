#pragma once

// Audio made by the tests themselves: WAV files of a tone or of silence, and MP3s encoded from
// them with lame.

#include <QByteArray>
#include <QString>

namespace AudioFixtures {
// 16-bit PCM WAV of a sine at frequency Hz (0: silence) with the given peak (0..1).
QByteArray wavBytes(double frequency, double seconds, double amplitude = 0.8, int sampleRate = 44100,
                    int channels = 2);
bool writeWav(const QString& path, double frequency, double seconds, double amplitude = 0.8);
// Encodes wavPath to mp3Path with lame; returns an empty string on success, else what went wrong
// (lame missing, failed, or wrote nothing). With mp3 given, it also receives the encoded bytes.
QString encodeMp3(const QString& wavPath, const QString& mp3Path, QByteArray* mp3 = nullptr);
}  // namespace AudioFixtures
