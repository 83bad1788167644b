// A contact sheet: every picture and four frames of every clip on one page, labelled.
#pragma once

#include "generator.h"

Canvas ContactSheet(const Content& content);
