// Everything of the storage layer: file sources, open files, the main storage.
#pragma once

#include "Utils/Storage/IStorage.h"
#include "Utils/Storage/IStorageFile.h"
#include "Utils/Storage/ResourceFile.h"
#include "Utils/Storage/DiskFile.h"
#include "Utils/Storage/ResourceStorage.h"
#include "Utils/Storage/DiskStorage.h"
#include "Utils/Storage/MetaStorage.h"
#include "Utils/Storage/MainStorage.h"
