#pragma once
// Where the root helper is found on the system bus, and the polkit actions
// that guard its operations.
inline constexpr char kHelperBusName[] = "example.nuvella.Connect.Helper";
inline constexpr char kHelperObjectPath[] = "/example/nuvella/Connect/Helper";
inline constexpr char kHelperInterface[] = "example.nuvella.Connect.Helper1";
// The error a refused caller gets.
inline constexpr char kHelperNotAuthorized[] = "example.nuvella.Connect.Helper1.Error.NotAuthorized";
// The caller already has as many calls waiting as it may.
inline constexpr char kHelperBusy[] = "example.nuvella.Connect.Helper1.Error.Busy";
// The helper could not run the call (no thread to run it on, or it broke off).
inline constexpr char kHelperFailed[] = "example.nuvella.Connect.Helper1.Error.Failed";

inline constexpr char kContentAction[] = "example.nuvella.connect.content";
inline constexpr char kLoginAction[] = "example.nuvella.connect.login";
inline constexpr char kSecureNetworkAction[] = "example.nuvella.connect.secure-network";
