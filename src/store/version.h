#pragma once

// The application's version and the product's web addresses.

inline constexpr const char *APP_VERSION = "0.1.2";
inline constexpr const char *WEBSITE_URL = "https://scrivelark.example/";
inline constexpr const char *FORUM_URL = "https://scrivelark.example/forum";
