// One XML handle, released when the scope ends.
#pragma once

#include "core/objects/ClsOwner.h"
#include "xml/ClsXml.h"

using ClsXmlHandle = ClsHandle<ClsXml>;
