// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// What the tags of one audio file say. Numbers that a file does not give are 0.
struct TTagRecord {
    QString Artist;
    QString AlbumArtist;
    QString Album;
    QString Title;
    QString Genre;
    int Track = 0;
    int Disc = 0;
    int Year = 0;
    qint64 LengthMs = 0;
    int Rating = 0; // stars, 1 to 5; 0 when the file is not rated

    friend bool operator==(const TTagRecord &, const TTagRecord &) = default;
};

// The same with its texts as UTF-8 bytes that something else holds (a row of the tag cache):
// what a tag table takes without making a text of what it already has.
struct TTagRecordUtf8 {
    QByteArrayView Artist;
    QByteArrayView AlbumArtist;
    QByteArrayView Album;
    QByteArrayView Title;
    QByteArrayView Genre;
    int Track = 0;
    int Disc = 0;
    int Year = 0;
    qint64 LengthMs = 0;
    int Rating = 0;

    TTagRecord Decoded() const;
};

// The highest rating in stars.
constexpr int MaxRatingStars = 5;

// The stars of the ratings that the tag formats keep; 0 for no rating or one that makes no
// sense. An ID3 "POPM" byte, 1 to 255: the steps that common players write (1, 64, 128, 196,
// 255) are 1 to 5 stars and each range between counts as the lower of its two ends.
int StarsFromPopularimeter(int rating);
// A Vorbis comment "FMPS_RATING": a fraction from 0.0 to 1.0, in fifths.
int StarsFromFmpsRating(QStringView text);
// A Vorbis comment "RATING": stars 1 to 5 as they stand, or a percentage 6 to 100.
int StarsFromVorbisRating(QStringView text);
// An MP4 "rate" item: a percentage, 20 a star.
int StarsFromPercent(int percent);
