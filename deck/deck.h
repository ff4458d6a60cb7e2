// The radio deck, built on the records of core/: the five deck models with their built-in frequency
// plans and default RSSI tables, the start-up radio tables, the synthesizer words, frequency
// validation, the calibration tables, and the conversions between a parameter record and what the
// deck holds (tune record, deck image, deck dump, tuning change lists).
#pragma once

#include "deck/caltables.h"
#include "deck/deckmodels.h"
#include "deck/freqvalidate.h"
#include "deck/radiogeneral.h"
#include "deck/radiotables.h"
#include "deck/synth.h"
#include "deck/tuneconv.h"
