// The provider's identity tokens belong to the back end; the services reach them here.
#pragma once

#include "backend/identity_tokens.h"
