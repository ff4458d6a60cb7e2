// The link folder: the wire formats of the setup port and the shared stores of received messages.
// Encoders are functions that return the bytes of a frame; decoders are classes fed received
// bytes that keep their partial state and hand out whole messages. None touches a port or timer.
#pragma once

#include "link/crlflines.h"
#include "link/dmpframe.h"
#include "link/messagestores.h"
#include "link/opcodemessages.h"
#include "link/rs485frame.h"
#include "link/srecord.h"
#include "link/syncframe.h"
