// What every window stands on, below the window folders and above the link layer: the tool-window
// interface, ids and registry, the shell interface, the window bases with their tool-window entries,
// where a window stands and how it fits its text, and the widget helpers the windows share.
#pragma once

#include "windowbase/comboboxes.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"
#include "windowbase/frontwindow.h"
#include "windowbase/keptwindow.h"
#include "windowbase/loadedform.h"
#include "windowbase/modemform.h"
#include "windowbase/shellhost.h"
#include "windowbase/textfit.h"
#include "windowbase/toolwindow.h"
#include "windowbase/windowplace.h"
#include "windowbase/windowregistry.h"
