/*
 * Builds test audio in memory and on disk. wavBytes writes a 44-byte header and the samples,
 * writeWav stores that with the default rate and channel count, and encodeMp3 runs the external
 * lame program on such a file and reports problems as text.
 */
#include "support/audiofixtures.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>

namespace AudioFixtures {

QByteArray wavBytes(double frequency, double seconds, double amplitude, int sampleRate, int channels)
{
    const quint32 frames = quint32(seconds * sampleRate);
    const quint32 dataBytes = frames * quint32(channels) * 2;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Raw writes, because streaming a C string with << would put a length in front of the tag.
    out.writeRawData("RIFF", 4);
    // The size counts what follows this field: one second at 44100 Hz stereo has 176400 data
    // bytes, so 176436 goes here and the whole is 176444 bytes.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(channels) << quint32(sampleRate)
        << quint32(sampleRate * channels * 2) << quint16(channels * 2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    const double twoPi = 2.0 * M_PI;
    for (quint32 i = 0; i < frames; ++i) {
        const double s = frequency > 0.0 ? amplitude * std::sin(twoPi * frequency * i / sampleRate) : 0.0;
        // Scaling by 32767 keeps a peak of 1 inside 16 bits on both sides.
        const qint16 sample = qint16(std::lround(s * 32767.0));
        for (int c = 0; c < channels; ++c)
            out << sample;
    }
    return bytes;
}

bool writeWav(const QString& path, double frequency, double seconds, double amplitude)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = wavBytes(frequency, seconds, amplitude);
    return file.write(bytes) == bytes.size();
}

QString encodeMp3(const QString& wavPath, const QString& mp3Path, QByteArray* mp3)
{
    const QString lame = QStandardPaths::findExecutable("lame");
    if (lame.isEmpty())
        return "lame is not installed (Debian package lame, listed in tools/packages.txt)";
    QProcess process;
    process.start(lame, {"--quiet", "-b", "128", wavPath, mp3Path});
    // The wait also returns false when lame could not be started.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return "lame failed: " + QString::fromLocal8Bit(process.readAllStandardError());
    QFile file(mp3Path);
    if (file.size() <= 0 || !file.open(QIODevice::ReadOnly))
        return "lame wrote no MP3 to " + mp3Path;
    if (mp3)
        *mp3 = file.readAll();
    return QString();
}

}  // namespace AudioFixtures
