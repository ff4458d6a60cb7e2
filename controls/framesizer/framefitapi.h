// What the form-sizer library offers its hosts. The library is built with its symbols hidden, so
// that a host loading it binds only these names and its own calls stay inside it.
#pragma once

#define TGX_FRAMEFIT_API __attribute__((visibility("default")))
