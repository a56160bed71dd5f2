// Everything a plug-in builds with: the gix interfaces, their records and
// identifiers, the shared IUnknown implementation and the host services.
#pragma once

#include "gix/abi/gix_config.h"
#include "gix/abi/gix_converter.h"
#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/abi/gix_host_services.h"
#include "gix/abi/gix_ids.h"
#include "gix/abi/gix_module_factory.h"
#include "gix/abi/gix_null_config.h"
#include "gix/abi/gix_null_folder.h"
#include "gix/abi/gix_out_device.h"
#include "gix/abi/gix_player.h"
#include "gix/abi/gix_tag_info.h"
#include "gix/abi/gix_unarc.h"
#include "gix/abi/gix_unk_provider.h"
#include "gix/abi/gix_unknown.h"
#include "gix/abi/gix_unknown_impl.h"
