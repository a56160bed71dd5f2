// Everything a plug-in builds with: the gix interfaces, their records and
// identifiers, the shared IUnknown implementation and the host services.
#pragma once

#include "gix/gix_config.h"
#include "gix/gix_converter.h"
#include "gix/gix_decoder.h"
#include "gix/gix_file.h"
#include "gix/gix_folder.h"
#include "gix/gix_host_services.h"
#include "gix/gix_ids.h"
#include "gix/gix_module_factory.h"
#include "gix/gix_null_config.h"
#include "gix/gix_null_folder.h"
#include "gix/gix_out_device.h"
#include "gix/gix_player.h"
#include "gix/gix_tag_info.h"
#include "gix/gix_unarc.h"
#include "gix/gix_unk_provider.h"
#include "gix/gix_unknown.h"
#include "gix/gix_unknown_impl.h"
