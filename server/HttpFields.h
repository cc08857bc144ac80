#pragma once
// Readers of the request header fields that the web files answer by: Accept-Encoding and
// If-None-Match. Malformed parts never make a coding acceptable or a tag match.

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::server {

// How much an Accept-Encoding value accepts a content coding ("br", "gzip"; "x-gzip" counts as
// gzip), in thousandths: 1000 for a plain listing, the q value of "coding;q=0.5", and for a coding
// not listed the q value of "*". 0, not acceptable, for q=0, for a coding neither listed nor
// covered by "*", and for an element whose q value is malformed (that element is left out).
// Names compare without regard to case.
int codingQuality(std::string_view acceptEncoding, std::string_view coding);

// True when an If-None-Match value ("*", or a comma-separated list of entity tags, weak or strong)
// names the entity tag `etag` (a quoted strong tag, as sent in ETag). Tags compare as RFC 9110's
// weak comparison: the opaque quoted text alone. A malformed list matches nothing after the flaw.
bool noneMatchHits(std::string_view ifNoneMatch, std::string_view etag);

// The client's address for a request from peer: when peer is one of the trusted proxies (a
// TLS-terminating proxy or load balancer) and X-Forwarded-For is given, its last entry, the
// address that proxy saw; otherwise peer. An entry that is no IP address leaves peer.
std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies);

}  // namespace nimbrel::server
