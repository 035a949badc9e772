#include "providers/change_notifier.h"
