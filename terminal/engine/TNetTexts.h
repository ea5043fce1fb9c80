#pragma once
// The network engine's log lines (Russian, as the program log shows them).
// Some mix Latin and Cyrillic look-alike letters on purpose: keep them byte for byte.

namespace TNetText {
constexpr const char TcpConnecting[] = "Устанавливается TCP соединение с контроллером ";
constexpr const char RtpConnecting[] = "Устанавливается RTP соединение с контроллером ";
constexpr const char Opened[] = "Открыто соединение c контроллером, служба ";
constexpr const char Closed[] = "Закрыто соединение службы ";
constexpr const char SvcError[] = "Ошибка службы ";
constexpr const char TcpFailed[] = "Не удалось установить TCP соединение по каналу ";
constexpr const char UdpError[] = "Udp Error";
constexpr const char KeepAliveError[] = "Error SIO_KEEPALIVE_VALS";
// Service names in log lines, services 0..4.
constexpr const char* const SvcName[5] = {"AUDIO", "ARS", "TMS", "LOCATION", "TELEMETRY"};
}
