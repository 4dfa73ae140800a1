#pragma once
// Where the root helper is found on the system bus, and the polkit actions
// that guard its operations.
inline constexpr char kHelperBusName[] = "example.nuvella.Connect.Helper";
inline constexpr char kHelperObjectPath[] = "/example/nuvella/Connect/Helper";
inline constexpr char kHelperInterface[] = "example.nuvella.Connect.Helper1";
// The errors the helper answers with, one for each way a call goes wrong.
// polkit refused the caller.
inline constexpr char kHelperNotAuthorized[] = "example.nuvella.Connect.Helper1.Error.NotAuthorized";
// The administrator's dialog was closed without an answer.
inline constexpr char kHelperAuthorizationCancelled[] = "example.nuvella.Connect.Helper1.Error.AuthorizationCancelled";
// NetworkManager (the WLAN provider) would not set up or remove the secure network.
inline constexpr char kHelperNetworkManagerRefused[] = "example.nuvella.Connect.Helper1.Error.NetworkManagerRefused";
// The service's server could not be reached or did not answer as it should.
inline constexpr char kHelperNetworkFailure[] = "example.nuvella.Connect.Helper1.Error.NetworkFailure";
// The call's arguments were refused before anything was done.
inline constexpr char kHelperInvalidArguments[] = "example.nuvella.Connect.Helper1.Error.InvalidArguments";
// The caller already has as many calls waiting as it may.
inline constexpr char kHelperBusy[] = "example.nuvella.Connect.Helper1.Error.Busy";
// The helper could not run the call (no thread to run it on, or it broke off).
inline constexpr char kHelperFailed[] = "example.nuvella.Connect.Helper1.Error.Failed";

inline constexpr char kContentAction[] = "example.nuvella.connect.content";
inline constexpr char kLoginAction[] = "example.nuvella.connect.login";
inline constexpr char kSecureNetworkAction[] = "example.nuvella.connect.secure-network";
