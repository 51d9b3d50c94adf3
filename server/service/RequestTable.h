// The request codes the server knows, with the point at which each applies the login rule, and
// the codes that are replies or notices and are ignored when a client sends them.
#pragma once

enum class LoginRule {
  None,     // no login needed
  First,    // refused with "904" before anything else
  Handler,  // the handler tests something else first, then the login (507, 512, 600)
};

struct RequestRule {
  int code;
  LoginRule login;
};

// The rule of a known request code, or null for a code the server does not serve.
const RequestRule* FindRequestRule(int code);

// Codes that are themselves replies or notices: ignored without a reply.
bool IsIgnoredCode(int code);

// The reply that carries the server's login challenge.
constexpr int LOGIN_CHALLENGE_REPLY = 108;
