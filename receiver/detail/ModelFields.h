/*
 * Hands each field of a receiver reply model to a visitor as a pair of name and member reference,
 * so that one list serves every visitor. The overload is picked by the model's type, and the
 * visitor method by whether a value may be absent, must exist or is a list read leniently. A model
 * that holds another one passes it as an ordinary field, and the inner model has its own overload
 * here. Nothing is read, checked or stored in these functions; the result depends entirely on the
 * visitor. Members are passed by non-const reference, so a visitor can fill them in place.
 */
#pragma once
// Field lists of the reply models, shared by the decoder and the encoder. A visitor offers
// plain(name, optional<T>&), required(name, T&), lossy(name, list&) and
// lossyIfPresent(name, optional<list>&); names are the fields' camel-case names.

#include "receiver/DeviceInfo.h"
#include "receiver/Features.h"
#include "receiver/NameText.h"
#include "receiver/NetworkStatus.h"
#include "receiver/PlayInfo.h"
#include "receiver/SignalInfo.h"
#include "receiver/ZoneStatus.h"

namespace tw::detail {

template <class V>
void describe(V &v, DeviceInfo &m)
{
    v.plain("responseCode", m.responseCode);
    v.plain("modelName", m.modelName);
    v.plain("deviceId", m.deviceId);
    v.plain("systemVersion", m.systemVersion);
    v.plain("apiVersion", m.apiVersion);
}

template <class V>
void describe(V &v, ToneControl &m)
{
    v.plain("mode", m.mode);
    v.plain("bass", m.bass);
    v.plain("treble", m.treble);
}

// A level in decibels has "db" as its mode, so value means little unless mode is read with it.
template <class V>
void describe(V &v, ActualVolume &m)
{
    v.plain("mode", m.mode);
    v.plain("value", m.value);
    v.plain("unit", m.unit);
}

// Each member of ZoneStatus is listed, and one added to the struct without a line here would never
// reach a visitor.
template <class V>
void describe(V &v, ZoneStatus &m)
{
    v.plain("responseCode", m.responseCode);
    v.plain("power", m.power);
    v.plain("volume", m.volume);
    v.plain("mute", m.mute);
    v.plain("maxVolume", m.maxVolume);
    v.plain("input", m.input);
    v.plain("inputText", m.inputText);
    v.plain("soundProgram", m.soundProgram);
    v.plain("pureDirect", m.pureDirect);
    v.plain("enhancer", m.enhancer);
    // An optional model keeps two cases apart: no tone control at all, and a tone control in
    // which, say, only bass has a value.
    v.plain("toneControl", m.toneControl);
    v.plain("dialogueLevel", m.dialogueLevel);
    v.plain("subwooferVolume", m.subwooferVolume);
    v.plain("actualVolume", m.actualVolume);
    v.plain("extraBass", m.extraBass);
    v.plain("surroundAi", m.surroundAi);
}

template <class V>
void describe(V &v, PlayInfo &m)
{
    v.plain("responseCode", m.responseCode);
    v.plain("input", m.input);
    v.plain("playback", m.playback);
    v.plain("playTime", m.playTime);
    v.plain("totalTime", m.totalTime);
    v.plain("artist", m.artist);
    v.plain("album", m.album);
    v.plain("track", m.track);
    v.plain("albumartUrl", m.albumartUrl);
    v.plain("albumartId", m.albumartId);
}

// Both members are bare values with no empty state, so a missing one cannot be recorded in the
// model and is left to the visitor's required().
template <class V>
void describe(V &v, IDText &m)
{
    v.required("id", m.id);
    v.required("text", m.text);
}

template <class V>
void describe(V &v, NameText &m)
{
    v.plain("responseCode", m.responseCode);
    v.lossy("zoneList", m.zoneList);
    v.lossy("inputList", m.inputList);
    v.lossy("soundProgramList", m.soundProgramList);
}

template <class V>
void describe(V &v, NetworkStatus &m)
{
    v.plain("responseCode", m.responseCode);
    v.plain("networkName", m.networkName);
}

template <class V>
void describe(V &v, RangeStep &m)
{
    v.required("id", m.id);
    v.required("min", m.min);
    v.required("max", m.max);
    v.required("step", m.step);
}

template <class V>
void describe(V &v, InputFeature &m)
{
    v.required("id", m.id);
    v.plain("distributionEnable", m.distributionEnable);
    v.plain("renameEnable", m.renameEnable);
    v.plain("accountEnable", m.accountEnable);
    v.plain("playInfoType", m.playInfoType);
}

template <class V>
void describe(V &v, SystemFeatures &m)
{
    v.lossy("funcList", m.funcList);
    v.plain("zoneNum", m.zoneNum);
    v.lossy("inputList", m.inputList);
}

template <class V>
void describe(V &v, ZoneFeatures &m)
{
    v.required("id", m.id);
    v.lossy("funcList", m.funcList);
    v.lossy("inputList", m.inputList);
    // These two lists are optional themselves, so an absent list stays distinct from an empty one;
    // the lists passed to lossy() cannot show that difference.
    v.lossyIfPresent("soundProgramList", m.soundProgramList);
    v.lossyIfPresent("toneControlModeList", m.toneControlModeList);
    v.lossy("rangeStep", m.rangeStep);
}

template <class V>
void describe(V &v, Features &m)
{
    v.plain("responseCode", m.responseCode);
    // The system part is a bare member, unlike the optional responseCode above it, so a Features
    // value holds one in any case.
    v.required("system", m.system);
    v.lossy("zone", m.zone);
}

template <class V>
void describe(V &v, SignalInfo::Audio &m)
{
    v.plain("error", m.error);
    v.plain("format", m.format);
    v.plain("fs", m.fs);
    v.plain("bit", m.bit);
    v.plain("bitrate", m.bitrate);
}

template <class V>
void describe(V &v, SignalInfo &m)
{
    v.plain("responseCode", m.responseCode);
    // The audio part goes through the overload for SignalInfo::Audio, whose fields are each
    // optional in turn.
    v.plain("audio", m.audio);
}

} // namespace tw::detail
