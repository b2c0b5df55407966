#include "manager/settings/settings_manager.hpp"

#include "support/python_session.hpp"

namespace brackwood {
namespace {

class SettingsFromPython : public PythonTest {
protected:
    void SetUp() override
    {
        python.run(R"py(
            from manager.settings_models import *
            settings = context.get_instance("settings_manager")
        )py");
    }
};

TEST_F(SettingsFromPython, SectionsAreInstancesOfTheirModels)
{
    python.run(R"py(
        game = settings.get("game", GameSettings)
        equal(settings.set("game", game.model_copy(update={"action_after_launch": "close"})).action_after_launch, "close")
        equal(settings.save(), app.root_settings_dir)
        equal(settings.choices("general", "language"), ("en", "zh-TW"))

        with raises(KeyError, "settings section 'nope' is not registered"): settings.get("nope")
        with raises(TypeError, "contains GameSettings, not GeneralSettings"): settings.get("game", GeneralSettings)
        with raises(ValueError): settings.set("general", game)
        with raises(Exception) as caught: settings.validate({"appearance": {"theme": ".."}})
        equal(caught.value.errors["appearance"].errors()[0]["loc"], ("theme",))
    )py");
    EXPECT_EQ(app.settings_manager().get<GameSettings>().action_after_launch, "close");
}

TEST_F(SettingsFromPython, UndeclaredKeysGiveAUserWarningThatPythonsFiltersSee)
{
    python.run(R"py(
        import warnings
        values = {"zeta": 1, "alpha": 2, "action_after_launch": "close"}
        for validate in [lambda: GameSettings(**values), lambda: GameSettings.model_validate(values),
                         lambda: settings.set("game", values), lambda: settings.validate({"game": values})]:
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                validate()
            equal([(each.category, str(each.message)) for each in caught],
                  [(UserWarning, "GameSettings: ignored extra fields: ['alpha', 'zeta']")])
            with warnings.catch_warnings():
                warnings.simplefilter("error")
                with raises(UserWarning, "GameSettings: ignored extra fields: ['alpha', 'zeta']"):
                    validate()
                warnings.simplefilter("ignore")
                validate()
        assert "zeta" not in vars(settings.get("game")) and "zeta" not in settings.save().read_text()

        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            GameSettings(action_after_launch="close")
            GameSettings.model_validate(GameSettings())
        equal(caught, [])
    )py");
}

TEST_F(SettingsFromPython, GetGivesTheStoredInstanceUntilItIsReplaced)
{
    python.run(R"py(
        before = settings.get("game")
        assert settings.get("game") is before and settings.get("game", GameSettings) is before
        after = settings.set("game", {"action_after_launch": "close"})
        assert settings.get("game") is after and after is not before
        equal((before.action_after_launch, after.action_after_launch), ("stay-open", "close"))
        equal(list(vars(settings)), list(vars(type(settings)(tmp / "other.toml"))))
        values = context.get_api("launcher.settings.get")("game")
        assert values is not context.get_api("launcher.settings.get")("game")
    )py");
    app.settings_manager().set(GameSettings{});
    python.run(R"py(
        assert settings.get("game") is not after
    )py");
}

TEST_F(SettingsFromPython, APluginKeepsASectionOfItsOwn)
{
    python.run(R"py(
        from typing import Literal
        @settings.model("backup")
        class Backup(WarnExtraModel):
            copies: int = 3
            mode: Literal["zip", "tar"] = "zip"
        settings.set("backup", Backup(copies=5))
        with raises(ValueError): Backup(mode="rar")
        assert '[backup]\ncopies = 5\nmode = "zip"' in settings.save().read_text()
    )py");
}

TEST_F(SettingsFromPython, ChoicesAndChecksSeeThroughUnionsEnumsAndNestedModels)
{
    python.run(R"py(
        import enum, uuid
        from typing import Annotated, Literal
        class Mode(str, enum.Enum):
            FULL = "full"
            SMALL = "small"
        class Nothing(enum.Enum): pass
        class Window(WarnExtraModel):
            mode: Mode = Mode.FULL
        @settings.model("own")
        class Own(WarnExtraModel):
            side: Annotated[Literal["a", "b"] | Literal["b"] | None, "note"] = None
            never: Nothing | None = None
            key: uuid.UUID | None = None
            window: Window | None = Window()

        equal([settings.choices("own", path) for path in ("side", "never", "window.mode")],
              [("a", "b", "b"), (), ("full", "small")])
        with raises(KeyError, "'x' cannot be resolved in field path own.window.mode.x"):
            settings.choices("own", "window.mode.x")
        with raises(Exception, "not declared with Literal or Enum"): settings.choices("own", "window")
        with raises(ValueError, "key: must be a UUID\nwindow.mode: must be one of"): Own(key="no", window={"mode": 1})

        chosen = Own(key=uuid.uuid4(), window=Window(mode=Mode.SMALL))
        settings.set("own", chosen.model_dump())
        settings.save()
        equal(settings.load().get("own"), chosen)
        assert settings.get("own").window.mode is Mode.SMALL
    )py");
}

TEST_F(SettingsFromPython, TheLaunchersOwnCallsSeeAPatchUntilItIsRestored)
{
    python.run(R"py(
        calls = []
        def note(original, *args, **kwargs):
            calls.append((args, kwargs))
            return original(*args, **kwargs)
        restores = [context.patch.wrap("settings_manager", name, note) for name in ("save", "load")]
    )py");
    EXPECT_TRUE(is_file(app.settings_manager().save()));
    app.settings_manager().load(std::nullopt, true);
    python.run(R"py(
        equal(calls, [((), {}), ((), {"reject_unknown": True})])
        for restore in restores: restore()
    )py");
    app.settings_manager().save();
    EXPECT_EQ(python.eval("len(calls)"), 2);

    python.run("context.patch.replace('settings_manager', 'save', lambda: open(tmp / 'no' / 'such'))");
    EXPECT_THROW(app.settings_manager().save(), std::system_error);
    python.run("context.patch.replace('settings_manager', 'get', lambda section: None)");
    EXPECT_THROW(app.settings_manager().get<GameSettings>(), TypeError);
}

} // namespace
} // namespace brackwood
