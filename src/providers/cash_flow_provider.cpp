#include "providers/cash_flow_provider.h"
