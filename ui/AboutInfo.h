#pragma once

// The maker's texts of the about page (ASCII, so they read the same in both languages).
namespace corvane {

inline constexpr char kAboutFirm[] = "Corvane Workshop";
inline constexpr char kAboutAuthor[] = "Written by the Corvane team";
inline constexpr char kAboutUrl[] = "https://corvane.example.org/";
inline constexpr char kAboutMail[] = "corvane@example.org";

}  // namespace corvane
