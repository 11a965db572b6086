#pragma once
// The task model reads its sources through readers that the formats and the
// engine implement above it; start-up, which knows them all, joins them.

// Movies and projectors through the formats' stream reader, FLV and F4V
// videos through the engine's decoder.
void GiveSourceReaders();
