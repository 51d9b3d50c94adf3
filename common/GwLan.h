/* The interface of libgwlan.so, the system's own small LAN library. The server never links it:
 * each LAN function loads it by name and looks its entry point up on every call, so a machine
 * without it runs the server unchanged, with the LAN functions silently off.
 *
 * What the library does on Linux:
 * - workstation information: the computer name is the host's short name, the user name that
 *   of the effective user, the LAN group (domain) name the profile setting "Group" of the
 *   application "Gridwarden LAN" (default "WORKGROUP"), the root directory the library's own;
 * - sharing a directory: Samba's `net usershare add`, read-write for the group named by the
 *   setting "ShareGroup" (default "gridwarden") and nobody else, never to guests; the program
 *   is the setting "NetProgram" (default "net");
 * - a LAN message: the setting "MessageCommand" (default "wall"), split at blanks into an
 *   argument vector, with the message as its last argument; it reaches the users logged in
 *   on this machine.
 * Only the local machine is served: a server name other than null or "" is refused.
 * Every entry point may be called from any thread.
 */
#ifndef GRIDWARDEN_GWLAN_H
#define GRIDWARDEN_GWLAN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GWLAN_LIBRARY_NAME "libgwlan.so"
#define GWLAN_WKSTA_GET_INFO "GwLanWkstaGetInfo"
#define GWLAN_SHARE_ADD "GwLanShareAdd"
#define GWLAN_MESSAGE_BUFFER_SEND "GwLanMessageBufferSend"

/* Results: 0 is success; the others keep the numbers LAN software has always used. */
enum {
  GWLAN_OK = 0,
  GWLAN_ERROR_INVALID_PARAMETER = 87,
  GWLAN_ERROR_INVALID_LEVEL = 124,
  GWLAN_NERR_SERVER_NOT_STARTED = 2114, /* no sharing or messaging program, or it refused */
  GWLAN_NERR_DUPLICATE_SHARE = 2118,    /* a share of that name exists already */
  GWLAN_NERR_BUF_TOO_SMALL = 2123,
  GWLAN_NERR_MESSAGE_NOT_SENT = 2273
};

/* Level 0 workstation information: four texts stored in the caller's buffer after the record. */
typedef struct GwLanWorkstationInfo0 {
  const char* rootDirectory;
  const char* computerName;
  const char* userName;
  const char* lanGroup;
} GwLanWorkstationInfo0;

/* Level 2 share description, zeroed and then filled by the caller. */
typedef struct GwLanShareInfo2 {
  char name[13]; /* zero-terminated */
  char pad1;
  uint16_t type; /* 0: disk directory */
  const char* remark;
  uint16_t permissions;
  uint16_t maxUses; /* 0xFFFF: unlimited */
  uint16_t currentUses;
  const char* path;
  char password[9]; /* must be empty: access is by group membership */
  char pad2;
} GwLanShareInfo2;

/* Fills `buffer` (any alignment) with a GwLanWorkstationInfo0 followed by its texts.
 * When `size` is too small: GWLAN_NERR_BUF_TOO_SMALL, and `*needed` (when given) is the size. */
typedef uint32_t (*GwLanWkstaGetInfoFn)(const char* server, uint32_t level, void* buffer,
                                        uint32_t size, uint32_t* needed);
/* Adds the share described by `buffer` (level 2, a GwLanShareInfo2). */
typedef uint32_t (*GwLanShareAddFn)(const char* server, uint32_t level, const void* buffer,
                                    uint32_t size);
/* Sends the text in `buffer` (up to `length` bytes or its first zero byte) to `recipient`. */
typedef uint32_t (*GwLanMessageBufferSendFn)(const char* server, const char* recipient,
                                             const char* buffer, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
