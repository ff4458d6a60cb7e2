// The radio deck models: the built-in frequency plans and default RSSI tables of the five deck
// types, the special, listed and restricted frequencies, default channel frequencies, the range
// selector and the frequency text of screens and files.
#pragma once

#include "deck/deckmodels.h"
#include "deck/radiogeneral.h"
#include "deck/specialfreqs.h"
