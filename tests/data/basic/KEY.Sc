Scale Sc (no key lines)
